#pragma once

// Makes every fatal message of the window game show in a message box as well as
// on standard error: a player who starts the game from a desktop menu never sees
// standard error. Works before SDL is initialised; where no dialog can be shown
// (no display) the message is only written.
void showFatalMessagesInDialogs();

#pragma once
#include <string>

// Where a run keeps its saved state, for the window and headless runs alike.

// The data folder `dataFolder` when a file can be made there (tried, not
// guessed from the mode bits: an installed game's folder usually takes none);
// else $XDG_DATA_HOME/korvane ($HOME/.local/share/korvane when XDG_DATA_HOME
// is unset or empty), made with mode 0700 (and its missing parents too) when
// it is not there. Empty when that cannot be made either; *whyNot then says why.
// An empty dataFolder stands for an installed game's data folder, which is never
// written even where it could be (the superuser's): the fallback is taken at once.
std::string savedStateFolder(const std::string& dataFolder, std::string* whyNot = nullptr);

// The folder taken when the data folder takes no files: $XDG_DATA_HOME/korvane,
// or $HOME/.local/share/korvane.
std::string fallbackSaveFolder();

// Chooses the folder as savedStateFolder does and gives it to the runtime
// (setSaveFolder). Without one the run plays without saving (setNoSaveFolder),
// said once on stderr: "korvane: saved state folder F: reason; playing without saving".
void useSavedStateFolder(const std::string& dataFolder);

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/LayoutPlan.h"
#include "tools/formats/SwfWriter.h"

// What the battlefield writer put into one shape, for checks by independent readers.
struct LayoutShapeSummary {
    int id = 0;
    int tagCode = 0;
    std::vector<uint32_t> fills; // fill style i + 1 = fills[i]
    uint32_t inside = 0;         // the colour on the inside of the contour
    int styleChanges = 0;
    int straightEdges = 0;
    int curvedEdges = 0;
};

struct LayoutSwfSummary {
    uint32_t fileLength = 0;
    SwfRect frame;
    std::vector<int> tags; // tag codes in file order, End included
    std::vector<LayoutShapeSummary> shapes;

    // Plain text, one item a line: "file N", "frame xMin xMax yMin yMax", "tags c c ...",
    // then per shape "shape ID TAGCODE fills 0xRRGGBB... inside 0xRRGGBB changes N straight N curved N".
    std::string text() const;
};

// Writes the battlefield drawing as an uncompressed SWF, version 8: a 512-unit map as the
// frame 0..8192 twips, a background colour tag, then for every region a DefineShape with its
// own colour as fill style 1 and its parent's as fill style 2 (none for a region without a
// parent), a move to its start selecting the inside and outside fills on the correct sides,
// its edges, and a PlaceObject2 showing it; then ShowFrame and End.
std::vector<uint8_t> writeLayoutSwf(const Layout& layout, const LayoutPlan& plan, LayoutSwfSummary* summary);

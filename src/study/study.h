// The study tools of a run: the x-ray views asked for (--view, keys 0-6), the inspection they
// read, the key help (H, F1), and the pictures they are drawn on.
#pragma once
#include <string>
#include <vector>

#include "machine/display.h"
#include "machine/host.h"
#include "study/views.h"

// At the start of a run: --view's views for snapshots and recordings (and at first in the
// window); the show fills its inspection record only while some view is on.
void startStudy(const PlatformOptions& options);
// After the run: no view, no inspection.
void stopStudy();
// After each frame the show presents: the inspection of that frame is sealed for the views.
void studyFramePresented();

// The window's views (keys 1 to 6 switch one, 0 all off).
ViewSet windowViews();
void setWindowViews(ViewSet views);
// H or F1: the key help over the window's picture.
bool keyHelpShown();
void setKeyHelpShown(bool shown);
// The pointer over the window's picture, as fractions of its width and height (outside 0..1:
// not over it).
void setStudyPointerAt(const Pc& pc, double x, double y);

// The window's picture: enlarged and the window's views (and the key help) drawn over it;
// unchanged while none is on.
void addWindowViews(const Pc& pc, ScreenImage& image);
// A snapshot's or a recording's picture: enlarged to at least `wantedWidth` pixels and --view's
// views drawn over it; unchanged without --view.
void addOutputViews(const Pc& pc, ScreenImage& image, int wantedWidth);

// Every key of the window with what it does (the help shows them; the manual and README list them).
struct KeyHelp {
    const char* keys;  // key names, ", " between them ("H, F1")
    const char* what;  // empty: `keys` is a heading
};
const std::vector<KeyHelp>& windowKeys();
// The help's lines: the table above in two columns.
std::vector<std::string> keyHelpLines();

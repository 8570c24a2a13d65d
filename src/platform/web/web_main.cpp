// The seventy page's entry: the show with its command line from the page, then the page's notice.
#include <emscripten.h>

#include <string>
#include <vector>

#include "driver/startup.h"
#include "platform/display.h"
#include "platform/web/web.h"
#include "scenes/title.h"

int main(int argc, char** argv) {
    // Played again on the same page: the Escape that ended the last run is let go.
    releaseKey(0x01);
    // The page's data is packed at /dati (web.cmake): named here, so that no other place is
    // looked in whatever the current folder.
    std::string dataOption = "--data=/";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), dataOption.data());
    arguments.push_back(nullptr);
    int status = runShow(static_cast<int>(arguments.size()) - 1, arguments.data());
    webShowEnded(status);
    return status;
}

// The page's picture before an 8-bit show (?m): the title's two lines on the text screen.
extern "C" EMSCRIPTEN_KEEPALIVE int seventyDrawEightBitTitle() {
    webDrawTextScreen(eightBitTitleText);
    return 1;
}

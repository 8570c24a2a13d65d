// The seventy page's entry: the show with its command line from the page, then the page's notice.
#include <emscripten.h>

#include <string>
#include <vector>

#include "driver/startup.h"
#include "hosts/web/web.h"
#include "machine/display.h"
#include "scenes/title.h"

int main(int argc, char** argv) {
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

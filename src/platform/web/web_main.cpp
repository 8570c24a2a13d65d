// The seventy page's entry: the show with its command line from the page, then the page's notice.
#include "driver/startup.h"
#include "platform/display.h"
#include "platform/web/web.h"

int main(int argc, char** argv) {
    // Played again on the same page: the Escape that ended the last run is let go.
    releaseKey(0x01);
    int status = runShow(argc, argv);
    webShowEnded(status);
    return status;
}

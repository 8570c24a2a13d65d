// The seventy page's entry: the show with its command line from the page, then the page's notice.
#include "driver/startup.h"
#include "platform/web/web.h"

int main(int argc, char** argv) {
    int status = runShow(argc, argv);
    webShowEnded(status);
    return status;
}

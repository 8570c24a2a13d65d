// The seventy executable: hands the command line to the show.
#include "driver/startup.h"

int main(int argc, char** argv) { return runShow(argc, argv); }

// seventy-pack: content packs for the show (build, check, extract); see tools/pack/pack.h.
#include "pack.h"

int main(int argc, char** argv) { return packMain(argc, argv); }

// Writes every picture, texture and palette of the data folder.
#include "assetgen.h"
#include "pictures/pictures.h"

void writePictures(const std::string& dir) {
    writeCubePictures(dir);
    writeEnvironmentMaps(dir);
    writeSprites(dir);
    writeSurfaceTextures(dir);
    writeCredits(dir);
    writeObjectTextures(dir);
    writeStillPicture(dir);
    writeStellaPictures(dir);
    writeTunnelPictures(dir);
    writeTitlePicture(dir);
}

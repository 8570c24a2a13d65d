// The picture recipes of the data folder, one function per group of files.
#pragma once
#include <string>

void writeTitlePicture(const std::string& dir);     // head.raw
void writeCubePictures(const std::string& dir);     // lick.raw, shot.raw, bite.raw, title.raw
void writeEnvironmentMaps(const std::string& dir);  // text1.raw .. text4.raw
void writeSurfaceTextures(const std::string& dir);  // text.raw, croc.raw
void writeSprites(const std::string& dir);          // zampa.raw, blob.raw, bolla.raw, ritual.raw
void writeCredits(const std::string& dir);          // creds.raw
void writeObjectTextures(const std::string& dir);   // textfet.raw, sctext1.raw .. sctext3.raw
void writeStillPicture(const std::string& dir);     // sdru.raw
void writeStellaPictures(const std::string& dir);   // maid.raw, greets.raw, greets.pal
void writeTunnelPictures(const std::string& dir);   // tunna.raw, tunna.pal

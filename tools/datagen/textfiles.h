#pragma once
// The text files of the sample tree (CP932) and the small binary samples.

#include "tools/datagen/geom.h"

#include <string>

namespace solvane::datagen {

class Geography;

std::string syspathDef();
std::string optDat();
std::string svnprodTxt();
std::string hanreiDat();
std::string categoryDef();
std::string usrDb1Csv();
// Import samples around a point of the map.
std::string userfileDat(P origin);
std::string catgfileDat(P origin);
// Town-block search lists: kind 1 the 23 wards, 2 the Tama area.
std::string areaList(const Geography& g, int kind);
// The town blocks of municipality index m, or empty when it has none.
std::string chonameFile(const Geography& g, int m);
// File name of that list ("choname.01", "choname.201").
std::string chonameName(const Geography& g, int m);
// A small PNG picture (a building facade) linked from the attribute sample.
std::string samplePng();

} // namespace solvane::datagen

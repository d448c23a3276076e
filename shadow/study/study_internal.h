#pragma once
// Shared between the files of the study module only.

#include "shadow/study/shadow_study.h"

namespace solvane::study_detail {

// True when the study record exists (it was loaded or changed since the last release).
bool studyExists();
// Reads the two files of s.userMapDirectory into s (see loadShadowStudy).
int loadStudyFiles(ShadowStudy& s);

} // namespace solvane::study_detail

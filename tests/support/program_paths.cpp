/*
 * Wraps the path macros in functions, so tests get plain strings.
 */
#include "test_support.h"

namespace zorv::testing {

std::string ZorvclPath() { return ZORV_ZORVCL_PATH; }
std::string ZorvbasePath() { return ZORV_ZORVBASE_PATH; }
std::string SourceDir() { return ZORV_SOURCE_DIR; }

}  // namespace zorv::testing

// The include path the tests of the front end and the base still use; the
// test backends live in platform/testing/ and platform/memory/.
#pragma once

#include "platform/testing/fault_platform.h"

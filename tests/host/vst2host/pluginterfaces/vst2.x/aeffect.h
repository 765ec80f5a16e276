// VST2 declarations for host_tests: both SDK header names lead to the same
// declarations, with the eight-speaker arrangement of aeffectx.h.
#pragma once

#include "aeffectx.h"

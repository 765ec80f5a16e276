#include "BinaryData.h"

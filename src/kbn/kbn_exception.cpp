#include "kbn_exception.h"

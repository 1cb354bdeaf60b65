#include "records/record.h"

#include "records/recorder.h"

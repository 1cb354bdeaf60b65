#include "records/records_config.h"

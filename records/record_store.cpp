#include "records/record_store.h"

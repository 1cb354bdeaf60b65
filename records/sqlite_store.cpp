#include "records/sqlite_store.h"

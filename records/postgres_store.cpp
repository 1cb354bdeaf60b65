#include "records/postgres_store.h"

#include "records/forwarder.h"

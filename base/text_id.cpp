#include "base/text_id.h"

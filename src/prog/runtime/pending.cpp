// Least bodies of runtime services that are not built yet; each moves to its own module when it is.
#include "card.h"
#include "datactrl.h"
#include "dvd.h"
#include "main.h"
#include "ps2scheduler.h"
#include "snapshot.h"
#include "startup.h"
#include "title.h"


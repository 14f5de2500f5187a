/*
 * Holds the report event's destructor out of line; it only destroys the copied report.
 */
#include "usbevent.h"

USBEvent::~USBEvent() = default;

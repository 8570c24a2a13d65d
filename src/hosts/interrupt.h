// SIGINT, SIGTERM and SIGHUP as a request to end the show: the handler only notes the signal, and the
// show's Escape test sees it, so the run ends through its normal shutdown.
#pragma once

// Installs the handlers (and keeps SDL from installing its own); forgets any earlier signal.
void installInterruptHandlers();

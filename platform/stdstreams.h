// The standard streams of a program that was started with some of them closed
// (`qvdriver job.DAT >&-`).
#pragma once

namespace quav::platform {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open. Called first thing
// in main, before anything else is opened: the system gives a new file the lowest free
// descriptor, so the next file opened (a run's scratch results, say) would otherwise
// become standard output, and every console line would land in it.
void reserveStandardStreams();

}  // namespace quav::platform

#pragma once
// Keeping the local time zone the C library has read.
//
// The ZIP reader turns every entry's DOS date into a time_t with mktime() while it reads an
// archive's central directory, and with TZ unset the C library checks the zone file again on every
// such call (one stat per entry: most of the time of opening an archive of many small entries).
// KeepLocalTimeZone names the default zone file in TZ, which lets the library keep the zone it has
// read; it is the same zone, so no local time changes (a zone change during the run is no longer
// picked up). Done once: the hub's main calls it before it starts any thread, since setting the
// environment while other threads read it is a race; every archive open calls it too, for programs
// that open archives without the hub's start. A TZ already set is left alone.

namespace Runtime {

void KeepLocalTimeZone();

} // namespace Runtime

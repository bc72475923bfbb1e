#pragma once
// Whether some process still holds a file open for writing, as Linux can
// tell it: a read lease on a read-only descriptor is refused while any
// descriptor of the file is open for writing. Where no lease can be taken
// (another owner's file without the lease capability, a file system without
// leases such as a network one) nothing can be told, and the caller's own
// tests are all there is.

#include <QString>

namespace ale {

enum class WriterState { NoWriter, Writing, CannotTell };

WriterState openForWriting(const QString &file);

// What a refused lease means, by its error number.
WriterState refusedLeaseMeaning(int error);

} // namespace ale

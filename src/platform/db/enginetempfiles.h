#pragma once
// The engine's temporary files (the sorter's runs of a long ORDER BY, temporary tables and
// indexes, statement journals) hold rows of the database in the clear: the database's own
// encryption covers only its file and its journals. The engine is told to put them into files
// (so that a sort of a million rows spills there past a bounded share of memory instead of
// growing in memory), and every such file is encrypted here on its way to the disk, with a key
// drawn at random for the process and kept in its memory only: what a temporary file leaves on
// the disk can't be read once the process is gone.
#include <QtGlobal>

namespace db {

// Makes the engine's temporary files encrypted, as above. Done once, before the first database
// file opens (Database does it).
void EncryptEngineTempFiles();

// Bytes the engine's temporary files of this process took on their way to the disk (for the
// benches and tests: a sort that spilled).
qint64 EngineTempBytesWritten();

}  // namespace db

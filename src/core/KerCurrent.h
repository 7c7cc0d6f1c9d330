// The process-wide database (KernoDatabase) made again the one it was, after
// another database was made beside it and perhaps dropped.
#pragma once

namespace kerno {

class TKerno;

void MakeCurrentDatabase(TKerno& db);

}  // namespace kerno

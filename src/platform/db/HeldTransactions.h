#pragma once
// A transaction holds its database against every other program's write (and
// a read transaction against its commit) until it ends, so nothing may wait
// on the user while one is under way. The transactions of Db.h (read, write
// and joint) count themselves here, per thread.

#include <functional>

namespace tavo::db {

// The transactions under way on this thread.
int transactionsHeld();

// Runs f at once when this thread holds no transaction, else once the last
// of them has ended (committed or rolled back), in the order given. What
// runs there must not throw (what escapes is dropped).
void afterTransactions(std::function<void()> f);

}  // namespace tavo::db

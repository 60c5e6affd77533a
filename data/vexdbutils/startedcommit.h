#pragma once

#include <functional>

class TIBTransaction;

// Runs the work with the transaction active. A transaction started here is committed
// afterwards, also when the work raises: the work's error goes on (an error of that commit
// is traced and the transaction rolled back). A transaction active on entry is left alone.
void RunCommittingStarted(TIBTransaction* tr, const std::function<void()>& work);

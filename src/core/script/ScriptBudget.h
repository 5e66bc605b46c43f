#pragma once

// The time budget of the script call running on this thread. Work the
// program does for a script (loading a page for it) pauses the budget: only
// the script's own time counts.
class TScriptBudget {
 public:
  struct TWatch;
  // Pauses the current call's budget while it lives (nothing when no call runs).
  class TPause {
   public:
    TPause();
    ~TPause();
    TPause(const TPause&) = delete;
    TPause& operator=(const TPause&) = delete;

   private:
    TWatch* FWatch;
  };

 private:
  friend class TScriptModule;
  static thread_local TWatch* Current;
};

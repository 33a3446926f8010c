#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/restart_budget.hpp"
#include "engine/health/page_silence_notice.hpp"
#include "engine/health/page_silence_watch.hpp"
#include "glib/main_loop.hpp"

namespace tallowmere {

class FailurePages;
class ScriptDialogs;
class ScriptRunner;

// Whether a closing window's page process also serves a window that stays.
enum class ProcessShared { No, Yes };

// The page's health: whether it still answers while something waits on it, what becomes of a page
// that stops answering or whose process ends, and how often a page that crashes while it loads is
// loaded again.
class PageHealth {
 public:
  // onSilence hears when the page goes silent (not while it waits on the user's answer to its
  // dialog), with when it was first left without an answer, and when it answers again or its
  // process ends.
  using SilenceReport = std::function<void(PageSilence, PageAnswerWatch::Clock::time_point)>;
  PageHealth(WebKitWebView* view, ScriptDialogs& dialogs, ScriptRunner& scripts,
             FailurePages& failurePages, SilenceReport onSilence);
  PageHealth(const PageHealth&) = delete;
  PageHealth& operator=(const PageHealth&) = delete;

  // Something waits on the page (a script, the user's key or click, a navigation): the page is
  // asked whether it answers, and asked again while anything still waits. A page at rest is
  // never asked.
  void somethingWaits() { answers_.ask(); }
  // The user's key or click waits on the page: the notice that the page does not respond is
  // timed from the first of them it has left unanswered.
  void userWaits() {
    if (!userWaitsSince_) userWaitsSince_ = PageAnswerWatch::Clock::now();
    answers_.ask();
  }
  // Why a script cannot run now, or nothing. A page found stuck is ended.
  std::optional<std::string> refuseScript();
  // A new page must not share the process of a page that may hang: one that has left a question
  // unanswered for a while, or that has one out after a rest (it may have hung while nobody
  // asked).
  bool mayHang() const;
  // The window asks for a load: the page process may end before the engine reports its start.
  void loadRequested() { pageLoad_ = PageLoad::Started; }
  void loadChanged(WebKitLoadEvent event);
  void responsiveChanged();
  void processTerminated(WebKitWebProcessTerminationReason reason);
  // Before the user's reload: a page that stopped answering is ended, and a reload of ours is
  // dropped.
  void beforeUserReload();
  void windowClosed() { closed_ = true; }
  // The page answered the window's question.
  void pageAnswered() {
    answers_.answered();
    userWaitsSince_.reset();
    onSilence_(PageSilence::Ended, {});
  }
  // The user gives up on a page that does not answer: its process is ended.
  void stopPage() { endUnansweringPage(); }
  // Once closed: `done` runs, at once or on a later turn, when the page has answered or, after a
  // short wait, its process has been ended, so that no stuck page outlives its window.
  void letPageGo(ProcessShared shared, std::function<void()> done);

 private:
  void onPageSilent();
  void reportSilence();
  void endUnansweringPage();

  WebKitWebView* view_;
  ScriptDialogs& dialogs_;
  ScriptRunner& scripts_;
  FailurePages& failurePages_;
  SilenceReport onSilence_;
  std::optional<PageAnswerWatch::Clock::time_point> userWaitsSince_;
  bool closed_ = false;
  // Where the page's load stands: started, but nothing of the new page shown yet; or shown.
  enum class PageLoad { Idle, Started, Committed } pageLoad_ = PageLoad::Idle;
  // Set while we end a page that stopped answering, so that its end is told as such.
  enum class Ending { No, StoppedAnswering } ending_ = Ending::No;
  // A page whose process crashes before it shows is loaded again, but not over and over.
  RestartBudget reloadsAfterCrash_;
  SourceGuard reloadAfterCrash_;
  PageAnswerWatch answers_;
};

}  // namespace tallowmere

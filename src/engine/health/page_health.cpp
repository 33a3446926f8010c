#include "engine/health/page_health.hpp"

#include <utility>

#include "engine/health/failure_pages.hpp"
#include "engine/page_rules/script_dialogs.hpp"
#include "engine/scripts/script_runner.hpp"

namespace tallowmere {

namespace {

// A page that crashes while it loads is loaded again at most this often.
constexpr std::size_t kReloadsAfterCrash = 2;
constexpr std::chrono::minutes kReloadsAfterCrashPeriod(1);
// How long a closing window waits for its page to answer before it ends the page's process.
constexpr std::chrono::milliseconds kClosingPageWait(500);

// A page that has not answered for this long may have hung while at rest.
constexpr std::chrono::seconds kRestBeforeDoubt(2);

constexpr const char* kDialogOpen = "The page is waiting for the user to answer its dialog";
constexpr const char* kStoppedAnswering = "The page stopped responding";

}  // namespace

PageHealth::PageHealth(WebKitWebView* view, ScriptDialogs& dialogs, ScriptRunner& scripts,
                       FailurePages& failurePages, SilenceReport onSilence)
    : view_(view),
      dialogs_(dialogs),
      scripts_(scripts),
      failurePages_(failurePages),
      onSilence_(std::move(onSilence)),
      reloadsAfterCrash_(kReloadsAfterCrash, kReloadsAfterCrashPeriod),
      answers_(
          view, [this] { pageAnswered(); }, [this] { onPageSilent(); },
          [this] { return scripts_.waiting() || pageLoad_ != PageLoad::Idle; }) {}

bool PageHealth::mayHang() const {
  const auto silent = answers_.silentFor();
  if (silent >= std::chrono::seconds(1)) return true;
  const auto answered = answers_.answeredAt();
  return silent > PageAnswerWatch::Clock::duration::zero() && answered &&
         PageAnswerWatch::Clock::now() - *answered >= kRestBeforeDoubt;
}

std::optional<std::string> PageHealth::refuseScript() {
  // A page that has stopped answering would hold the script for good.
  if (dialogs_.showing() && answers_.stoppedAnswering()) return kDialogOpen;
  if (answers_.stoppedAnswering() || !webkit_web_view_get_is_web_process_responsive(view_)) {
    endUnansweringPage();
    return kStoppedAnswering;
  }
  return std::nullopt;
}

void PageHealth::onPageSilent() {
  // Waiting on the user is not hanging: the page goes on once the dialog is answered.
  if (dialogs_.showing()) {
    scripts_.failAll(kDialogOpen);
    return;
  }
  reportSilence();
  // A page busy with nothing waiting on it may still come back; ended once something needs it.
  if (!scripts_.waiting()) return;
  scripts_.failAll(kStoppedAnswering);
  endUnansweringPage();
}

void PageHealth::endUnansweringPage() {
  if (closed_ || dialogs_.showing()) return;
  ending_ = Ending::StoppedAnswering;
  webkit_web_view_terminate_web_process(view_);
}

void PageHealth::loadChanged(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      pageLoad_ = PageLoad::Started;
      break;
    case WEBKIT_LOAD_COMMITTED:
      pageLoad_ = PageLoad::Committed;
      break;
    case WEBKIT_LOAD_FINISHED:
      pageLoad_ = PageLoad::Idle;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

void PageHealth::responsiveChanged() {
  if (webkit_web_view_get_is_web_process_responsive(view_)) {
    userWaitsSince_.reset();
    onSilence_(PageSilence::Ended, {});
    return;
  }
  scripts_.failAll(kStoppedAnswering);
  if (dialogs_.showing()) return;
  // The engine's verdict may come sooner than the user is told: the silence is timed.
  answers_.ask();
  reportSilence();
}

void PageHealth::reportSilence() {
  // From the user's first key or click still unanswered: a question out before it (a load's, a
  // script's) is not the user's wait.
  const auto now = PageAnswerWatch::Clock::now();
  onSilence_(PageSilence::Began, userWaitsSince_.value_or(now - answers_.silentFor()));
}

void PageHealth::processTerminated(WebKitWebProcessTerminationReason reason) {
  scripts_.failAll("The page's web process ended");
  userWaitsSince_.reset();
  onSilence_(PageSilence::Ended, {});
  const Ending ending = std::exchange(ending_, Ending::No);
  if (closed_) return;
  const char* uri = webkit_web_view_get_uri(view_);
  LoadFailure failure = LoadFailure::PageCrashed;
  if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) failure = LoadFailure::PageOutOfMemory;
  if (ending == Ending::StoppedAnswering) failure = LoadFailure::PageStoppedAnswering;
  const bool beforeShown = std::exchange(pageLoad_, PageLoad::Idle) == PageLoad::Started;
  if (reason == WEBKIT_WEB_PROCESS_CRASHED && beforeShown && !failurePages_.ours() &&
      uri != nullptr && reloadsAfterCrash_.tryRestart(RestartBudget::Clock::now())) {
    // Once or twice a crash before anything of the page showed is worth another try, as the
    // user would; a page that always crashes gets its crash page. A page already shown gets
    // its crash page at once: the user decides. Loaded by its address: a page that never
    // committed leaves nothing for a reload to repeat.
    reloadAfterCrash_ =
        SourceGuard(callLater(std::chrono::milliseconds(0), [this, again = std::string(uri)] {
          reloadAfterCrash_.forget();
          pageLoad_ = PageLoad::Started;
          webkit_web_view_load_uri(view_, again.c_str());
        }));
    return;
  }
  failurePages_.show(failure, uri, {});
}

void PageHealth::beforeUserReload() {
  if (answers_.stoppedAnswering()) endUnansweringPage();
  reloadAfterCrash_.reset();
}

void PageHealth::letPageGo(ProcessShared shared, std::function<void()> done) {
  // The window that stays watches the page from now on.
  if (shared == ProcessShared::Yes) {
    done();
    return;
  }
  answers_.askWithin(kClosingPageWait, [this, done = std::move(done)](PageAnswer answer) {
    // Left to the engine, a stuck page process spins on for about ten seconds.
    if (answer == PageAnswer::NoAnswer) webkit_web_view_terminate_web_process(view_);
    done();
  });
}

}  // namespace tallowmere

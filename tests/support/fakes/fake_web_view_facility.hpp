#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/facilities/web_view_facility.hpp"
#include "support/fakes/call_journal.hpp"

namespace tallowmere::testing {

// Records every call in the journal ("create", "close #1", "runScript #2 <script>", ...) and
// holds each answer until the test gives it; the loop then comes round. Queries of one kind are
// answered oldest first.
class FakeWebViewFacility final : public WebViewFacility {
 public:
  explicit FakeWebViewFacility(CallJournal& journal) : journal_(journal) {}

  Future<std::optional<bool>> available() override;
  std::string unavailableReason() const override { return unavailableReason_; }
  // Not journalled: the state follows it from the start.
  Future<void> withdrawn() override;
  Future<WebViewHandle> create(WebViewWindowRequest request) override;
  void prepare(std::string dataFolder) override { journal_.record("prepare " + dataFolder); }
  void release() override { journal_.record("release"); }
  void close(WebViewHandle window) override;
  Future<void> setApplicationName(WebViewHandle window, std::string name) override;
  Future<void> navigate(WebViewHandle window, std::string url) override;
  void addUrlRequestListener(WebViewHandle window, UrlRequestListener listener) override;
  Future<void> closed(WebViewHandle window) override;
  Future<std::optional<std::string>> runScript(WebViewHandle window, std::string script) override;
  Future<void> clearEngineData(std::string dataFolder) override;
  // Answers at once unless holdCloseAll is set; then answerCloseAll() does.
  Future<void> closeAll() override;

  void answerAvailable(std::optional<bool> answer);
  // Answers false, giving the reason.
  void answerUnavailable(const std::string& reason);
  void failAvailable(const std::string& reason);
  // Web views, answered available, are not any more, for the reason, which the facility has
  // said itself; creates still waiting fail.
  void withdraw(const std::string& reason);
  void answerCreate(WebViewHandle window);
  void failCreate(const std::string& reason);
  void answerScript(std::optional<std::string> result);
  void failScript(const std::string& reason);
  void answerClearEngineData();
  void answerCloseAll();
  void failClearEngineData(const std::string& reason);
  // The window goes away, as after the user's close.
  void windowClosed(WebViewHandle window);
  // The engine reports that the window requests a URL.
  void requestUrl(WebViewHandle window, const std::string& url);

  // When set, setApplicationName and navigate answer with this failure; otherwise they
  // succeed at once.
  std::optional<std::string> failNotWaitedFor;
  bool holdCloseAll = false;

  const std::vector<WebViewWindowRequest>& createRequests() const { return createRequests_; }
  std::size_t pendingScripts() const { return scripts_.size(); }
  std::size_t pendingCreates() const { return creates_.size(); }

  static std::string describe(WebViewHandle window) { return "#" + std::to_string(window.id); }

 private:
  Future<void> notWaitedForAnswer();

  CallJournal& journal_;
  std::string unavailableReason_;
  std::deque<Promise<std::optional<bool>>> availability_;
  std::deque<Promise<void>> withdrawals_;
  std::deque<Promise<WebViewHandle>> creates_;
  std::deque<Promise<std::optional<std::string>>> scripts_;
  std::deque<Promise<void>> clears_;
  std::deque<Promise<void>> closeAlls_;
  std::map<std::uint64_t, std::vector<Promise<void>>> closedWaiters_;
  std::map<std::uint64_t, std::vector<UrlRequestListener>> listeners_;
  std::vector<WebViewWindowRequest> createRequests_;
};

}  // namespace tallowmere::testing

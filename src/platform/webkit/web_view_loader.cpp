#include <stdexcept>

#include "platform/webkit/web_view_loader.hpp"

namespace tallowmere {

namespace {

// Answers that web views cannot be used; every other operation fails.
class UnavailableWebViewFacility final : public WebViewFacility {
 public:
  Future<std::optional<bool>> available() override { return Future<std::optional<bool>>::ready(false); }
  Future<WebViewHandle> create(WebViewWindowRequest) override { return fail<WebViewHandle>(); }
  void close(WebViewHandle) override {}
  Future<void> setApplicationName(WebViewHandle, std::string) override { return fail<void>(); }
  Future<void> navigate(WebViewHandle, std::string) override { return fail<void>(); }
  void addUrlRequestListener(WebViewHandle, UrlRequestListener) override {}
  Future<void> closed(WebViewHandle) override { return fail<void>(); }
  Future<std::optional<std::string>> runScript(WebViewHandle, std::string) override {
    return fail<std::optional<std::string>>();
  }
  Future<void> clearEngineData(std::string) override { return Future<void>::ready(); }

 private:
  template <typename T>
  static Future<T> fail() {
    return Future<T>::failed(std::make_exception_ptr(std::runtime_error("Web views are not available")));
  }
};

}  // namespace

std::unique_ptr<WebViewFacility> makeWebViewFacility() {
  return std::make_unique<UnavailableWebViewFacility>();
}

}  // namespace tallowmere

#pragma once

namespace tallowmere {

// What the start-up check does about the engine's page sandbox.
enum class PageSandboxCheck {
  // Run bubblewrap as the engine would; where it fails, web views stay unavailable.
  ProbeBubblewrap,
  // Inside Flatpak the engine does not use bubblewrap: it asks the Flatpak portal for a sandbox
  // per page process, so there is nothing of ours to check.
  RelyOnFlatpak,
  // The engine's own switch turns its sandbox off, in Flatpak too: pages run without it.
  WarnUnsandboxed,
};

// inFlatpak: /.flatpak-info exists. sandboxSwitchedOff: the engine's
// WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set to anything but "0".
constexpr PageSandboxCheck pageSandboxCheck(bool inFlatpak, bool sandboxSwitchedOff) {
  if (sandboxSwitchedOff) return PageSandboxCheck::WarnUnsandboxed;
  if (inFlatpak) return PageSandboxCheck::RelyOnFlatpak;
  return PageSandboxCheck::ProbeBubblewrap;
}

}  // namespace tallowmere

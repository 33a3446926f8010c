document.addEventListener("DOMContentLoaded", () => {
  document.getElementById("status").dataset.scripted = "yes";
});

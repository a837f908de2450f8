// Quelby site blocking: reports the active tab of the focused window to the
// Quelby app through its native messaging host, loads the address the app
// asks for in a tab, and, when the app asks, lists the open tabs (title and
// address) and brings one forward. Nothing is kept and nothing else is read.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const hostName = "com.ferrolin.quelby";

let port = null;
let retryDelay = 2000;
let retryTimer = null;

function connect() {
  if (port) return;
  try {
    port = api.runtime.connectNative(hostName);
  } catch (error) {
    port = null;
    retryLater();
    return;
  }
  port.onMessage.addListener(onCommand);
  port.onDisconnect.addListener(() => {
    // The host is missing or ended; try again later, less often each time.
    port = null;
    retryLater();
  });
  report();
}

function retryLater() {
  if (retryTimer !== null) return;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    connect();
  }, retryDelay);
  retryDelay = Math.min(retryDelay * 2, 60000);
}

function send(message) {
  if (!port) {
    connect();
    return;
  }
  try {
    port.postMessage(message);
    retryDelay = 2000;
  } catch (error) {
    port = null;
    retryLater();
  }
}

async function report() {
  let tabs = [];
  try {
    tabs = await api.tabs.query({ active: true, lastFocusedWindow: true });
  } catch (error) {
    return;
  }
  const tab = tabs[0];
  if (!tab || tab.id === undefined) return;
  send({ type: "tab", tabId: tab.id, windowId: tab.windowId, url: tab.url ?? tab.pendingUrl ?? "" });
}

// A list the host can always pass on: the browser sends a host at most 1 MiB
// at once, so a very long list is cut short (its counts still cover all).
const listedTabs = 200;
const titleLength = 200;
const addressLength = 800;

async function listTabs(request) {
  let tabs = [];
  try {
    tabs = await api.tabs.query({});
  } catch (error) {
    tabs = [];
  }
  const windows = new Set(tabs.map((tab) => tab.windowId));
  send({
    type: "tabs",
    id: request,
    total: tabs.length,
    windows: windows.size,
    tabs: tabs.slice(0, listedTabs).map((tab) => ({
      tabId: tab.id,
      windowId: tab.windowId,
      title: (tab.title ?? "").slice(0, titleLength),
      url: (tab.url ?? tab.pendingUrl ?? "").slice(0, addressLength),
      active: tab.active === true,
    })),
  });
}

async function onCommand(message) {
  if (!message) return;
  if (message.type === "tabs" && Number.isSafeInteger(message.id)) {
    await listTabs(message.id);
    return;
  }
  try {
    if (message.type === "select" && Number.isInteger(message.tabId)) {
      await api.tabs.update(message.tabId, { active: true });
      if (Number.isInteger(message.windowId)) await api.windows.update(message.windowId, { focused: true });
      return;
    }
    if (message.type !== "navigate" || typeof message.url !== "string") return;
    if (Number.isInteger(message.tabId)) await api.tabs.update(message.tabId, { url: message.url });
    else await api.tabs.update({ url: message.url });
  } catch (error) {
    // The tab is gone; the next report tells the app where the user is now.
  }
}

api.tabs.onActivated.addListener(report);
// A finished load is reported too: a tab that was already loading when the
// browser started this script changes no address the script could see.
api.tabs.onUpdated.addListener((tabId, change, tab) => {
  if ((change.url !== undefined || change.status === "complete") && tab.active) report();
});
api.windows.onFocusChanged.addListener((windowId) => {
  if (windowId !== api.windows.WINDOW_ID_NONE) report();
});
api.runtime.onStartup.addListener(connect);
api.runtime.onInstalled.addListener(connect);
connect();

#pragma once
// The command rate's baseline: a process that does a command's broker work and nothing else. It
// holds a session as the bridge does (MQTT 5, kept by the broker, QoS 1 subscription), answers every
// request on irtool/null/<module>/send with a QoS 1 result carrying its id, on the same client and
// event loop as the bridge, and prints "ready" once subscribed.
#include <QtGlobal>

int RunNullResponder(quint16 brokerPort);

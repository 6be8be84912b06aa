-- WirePlumber of the tests looks at no device of the machine. Read after
-- its own settings and before it starts the monitors.
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false

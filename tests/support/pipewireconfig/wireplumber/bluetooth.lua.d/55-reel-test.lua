-- WirePlumber of the tests looks at no device of the machine.
bluez_monitor.enabled = false

// The catalogue is chosen: nothing to prepare, every road names its own addresses.

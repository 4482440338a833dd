(function() {
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'mozRTCPeerConnection',
    'RTCDataChannel', 'RTCIceTransport', 'RTCDtlsTransport', 'RTCSctpTransport', 'RTCIceCandidate',
    'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'RTCCertificate',
    'RTCQuicTransport', 'RTCQuicStream', 'RTCDTMFSender', 'RTCStatsReport', 'RTCError',
    'RTCPeerConnectionIceEvent', 'RTCDataChannelEvent', 'RTCTrackEvent'];
  for (var i = 0; i < names.length; ++i) {
    try {
      Object.defineProperty(window, names[i], {value: undefined, writable: false, enumerable: false, configurable: false});
    } catch (e) {}
  }
})();
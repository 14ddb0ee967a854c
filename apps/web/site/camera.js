// The page's camera: the rear camera through getUserMedia (640x480 asked),
// played in a <video> and drawn into a canvas, from which the program's
// camera source (platform/backends/web/web_camera.cpp) copies each picture
// it reads. The program finds all of it as globalThis.arbookCamera.
(() => {
  const cam = {
    ready: false,
    problem: null,       // why there is no camera, once start() has failed
    width: 0, height: 0,
    video: null, canvas: null, ctx: null, stream: null,
    grabbed: 0,          // pictures handed to the program
    firstDrawnAt: null,  // performance.now() of the first picture drawn

    // Opens the camera and shows its picture in `canvas` (made when not
    // given). Resolves to { width, height }; rejects with a one-line reason.
    async start(canvas) {
      if (this.ready) return { width: this.width, height: this.height };
      try {
        if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
          throw new Error('this browser gives no camera to this page (a camera needs https, or http://localhost)');
        this.stream = await navigator.mediaDevices.getUserMedia({
          audio: false,
          video: { facingMode: 'environment', width: { ideal: 640 }, height: { ideal: 480 } },
        });
        const video = document.createElement('video');
        video.muted = true;
        video.playsInline = true;
        video.srcObject = this.stream;
        await video.play();
        if (!video.videoWidth) await new Promise(ok => video.addEventListener('loadedmetadata', ok, { once: true }));
        this.video = video;
        this.width = video.videoWidth;
        this.height = video.videoHeight;
        this.canvas = canvas ?? document.createElement('canvas');
        this.canvas.width = this.width;
        this.canvas.height = this.height;
        this.ctx = this.canvas.getContext('2d', { willReadFrequently: true });
        this.ready = true;
        // The picture is shown at once; the program's reads take over.
        const preview = () => {
          if (!this.ready || this.grabbed) return;
          if (this.video.readyState >= 2) this.draw(this.width, this.height);
          requestAnimationFrame(preview);
        };
        preview();
        return { width: this.width, height: this.height };
      } catch (e) {
        this.problem = e.name === 'NotAllowedError' ? 'the camera was not allowed'
                     : e.name === 'NotFoundError' ? 'there is no camera'
                     : String(e.message || e);
        throw new Error(this.problem);
      }
    },

    // Draws the video's current picture and copies it, RGBA, to heap[at..]
    // as a width x height picture; false when there is none yet.
    grab(heap, at, width, height) {
      if (!this.ready || this.video.readyState < 2) return false;
      this.draw(width, height);
      heap.set(this.ctx.getImageData(0, 0, width, height).data, at);
      ++this.grabbed;
      return true;
    },

    // The video's picture keeps its shape in the width x height picture:
    // one of another shape (a phone turned since the camera opened gives
    // 480x640 for 640x480) is scaled to cover it, its middle kept, as the
    // renderer covers the screen with the picture.
    draw(width, height) {
      const [w, h] = [this.video.videoWidth || width, this.video.videoHeight || height];
      const scale = Math.max(width / w, height / h);
      this.ctx.drawImage(this.video, (width - w * scale) / 2, (height - h * scale) / 2, w * scale, h * scale);
      if (this.firstDrawnAt === null) this.firstDrawnAt = performance.now();
    },

    stop() {
      if (this.stream) for (const t of this.stream.getTracks()) t.stop();
      this.ready = false;
    },
  };
  globalThis.arbookCamera = cam;
})();

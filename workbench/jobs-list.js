// The modules the frame's job service runs off the page's thread, by name,
// bundled into its script (jobs-main.js).
import { readTableJob } from './entry/read-job.js';

export const JOBS = { readTable: readTableJob };

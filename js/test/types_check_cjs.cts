// The CommonJS declarations, as a require() user sees them.
import q = require('quorix768');

const digest: Uint8Array = q.hash('abc');
const h: q.Quorix768 = new q.Quorix768(digest);
void h.hexdigest();
// @ts-expect-error a number is not a key
q.hmac(1, 'msg');
